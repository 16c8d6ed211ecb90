#pragma once

// Expectations on how a statement ends the process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

// The statement rejects the module with exactly this message.
#define EXPECT_RECHAZO(sentencia, mensaje)                                        \
  EXPECT_EXIT(sentencia, ::testing::ExitedWithCode(1),                            \
              ::testing::StrEq(std::string("Quivrena: error de ejecucion: p-code invalido: ") + \
                               (mensaje) + "\n"))

// The statement returns normally and writes nothing.
#define EXPECT_ACEPTA(sentencia) \
  EXPECT_EXIT({ sentencia; _exit(0); }, ::testing::ExitedWithCode(0), ::testing::StrEq(""))

// The statement ends the process with status 1 and no message.
#define EXPECT_FATAL(sentencia) \
  EXPECT_EXIT(sentencia, ::testing::ExitedWithCode(1), ::testing::StrEq(""))

inline void esperar_resultado(const std::function<void()>& sentencia, const std::string& mensaje) {
  if (mensaje.empty())
    EXPECT_ACEPTA(sentencia());
  else
    EXPECT_RECHAZO(sentencia(), mensaje);
}

// Empty message: accepted; otherwise rejected with it.
#define EXPECT_RESULTADO(sentencia, mensaje)   \
  do {                                         \
    SCOPED_TRACE("resultado esperado aqui");   \
    esperar_resultado([&] { sentencia; }, (mensaje)); \
  } while (0)
