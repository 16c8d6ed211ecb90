/*
 * Resizes the block to tam_ plus the larger of n and kTramo.
 */
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

namespace {

constexpr size_t kTramo = 16384;

}  // namespace

void TiraBytes::crecer(size_t n) { bloque_.resize(tam_ + (n > kTramo ? n : kTramo)); }

}  // namespace zovezodid
