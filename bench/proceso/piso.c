// The floor of a whole-process translation on this machine: what no
// translator can avoid. It reads the input module as zovezodid reads it and
// writes a file of the given size as zovezodid writes its output
// (escribir_salida.cpp), with the same system calls on the same sizes: an
// unnamed file in the output's directory, written whole, then linked at the
// name or, when a file stands there, linked under a hidden name and renamed
// over it. The output's bytes are the input's, repeated, so that every page
// of it is made in memory as a translator makes it. Only the path zovezodid
// takes on an ordinary file system is kept; any failure is status 1.
//
//   piso ENTRADA SALIDA BYTES

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void fallar(void) { exit(1); }

static void escribir_todo(int fd, const char* datos, size_t n) {
  while (n > 0) {
    const ssize_t escritos = write(fd, datos, n);
    if (escritos < 0 && errno == EINTR) continue;
    if (escritos <= 0) fallar();
    datos += escritos;
    n -= (size_t)escritos;
  }
}

// The whole file, read into a buffer one byte larger than its size, so that
// the end is seen by the next read.
static char* leer(const char* ruta, size_t* n) {
  const int fd = open(ruta, O_RDONLY | O_CLOEXEC);
  struct stat estado;
  if (fd < 0 || fstat(fd, &estado) != 0) fallar();
  size_t capacidad = (size_t)estado.st_size + 1, total = 0;
  char* datos = malloc(capacidad);
  if (!datos) fallar();
  for (;;) {
    if (total == capacidad) {
      capacidad *= 2;
      datos = realloc(datos, capacidad);
      if (!datos) fallar();
    }
    const ssize_t leidos = read(fd, datos + total, capacidad - total);
    if (leidos < 0 && errno == EINTR) continue;
    if (leidos < 0) fallar();
    if (leidos == 0) break;
    total += (size_t)leidos;
  }
  if (close(fd) != 0) fallar();
  *n = total;
  return datos;
}

static void nombre_oculto(char* nombre, size_t n) { snprintf(nombre, n, ".piso-%d-0", (int)getpid()); }

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "uso: piso ENTRADA SALIDA BYTES\n");
    return 2;
  }
  // As zovezodid: memory comes from the heap, and writes fail rather than
  // raise a signal.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  size_t n_entrada = 0;
  const char* entrada = leer(argv[1], &n_entrada);
  const size_t n_salida = (size_t)strtoull(argv[3], NULL, 10);
  char* salida = malloc(n_salida);
  if (n_salida > 0 && (!salida || n_entrada == 0)) fallar();
  for (size_t hecho = 0; hecho < n_salida;) {
    const size_t trozo = n_salida - hecho < n_entrada ? n_salida - hecho : n_entrada;
    memcpy(salida + hecho, entrada, trozo);
    hecho += trozo;
  }

  // The output's directory part (up to and with its last '/') and its name.
  const char* ruta = argv[2];
  const char* barra = strrchr(ruta, '/');
  const char* nombre = barra ? barra + 1 : ruta;
  char directorio[4096] = ".";
  if (barra) {
    const size_t largo = (size_t)(barra - ruta) + 1;
    if (largo >= sizeof directorio) fallar();
    memcpy(directorio, ruta, largo);
    directorio[largo] = '\0';
  }

  const int existente = open(ruta, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (existente < 0 && errno != ENOENT) fallar();
  struct stat anterior;
  if (existente >= 0 && fstat(existente, &anterior) != 0) fallar();
  const int dir = barra ? open(directorio, O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
  if (dir < 0 && barra) fallar();
  const int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, existente >= 0 ? 0600 : 0666);
  if (fd < 0) fallar();
  char en_proc[64];
  snprintf(en_proc, sizeof en_proc, "/proc/self/fd/%d", fd);
  if (existente < 0) {
    escribir_todo(fd, salida, n_salida);
    if (linkat(AT_FDCWD, en_proc, dir, nombre, AT_SYMLINK_FOLLOW) != 0 || close(fd) != 0) fallar();
  } else {
    struct stat nuevo;
    if (fstat(fd, &nuevo) != 0) fallar();
    if ((nuevo.st_uid != anterior.st_uid || nuevo.st_gid != anterior.st_gid) &&
        fchown(fd, anterior.st_uid, anterior.st_gid) != 0)
      fallar();
    if (fchmod(fd, anterior.st_mode & 0777) != 0) fallar();
    escribir_todo(fd, salida, n_salida);
    char oculto[64];
    nombre_oculto(oculto, sizeof oculto);
    if (linkat(AT_FDCWD, en_proc, dir, oculto, AT_SYMLINK_FOLLOW) != 0) fallar();
    if (renameat(dir, oculto, dir, nombre) != 0 || close(fd) != 0) fallar();
    close(existente);
  }
  if (barra) close(dir);
  return 0;
}
