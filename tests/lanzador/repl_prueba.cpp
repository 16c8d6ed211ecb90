// Stands in for the program built from the installation's REPL source: reads
// lines from standard input until its end and answers each with "= " and the
// line, after the prompt "quivrena> " unless its one argument is
// "--sin-prompt". The line "salir N" ends it with status N; any other
// argument list ends it with status 64 at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const bool sin_prompt = argc == 2 && std::strcmp(argv[1], "--sin-prompt") == 0;
  if (argc > 1 && !sin_prompt) return 64;
  char linea[4096];
  for (;;) {
    if (!sin_prompt) std::fputs("quivrena> ", stdout);
    std::fflush(stdout);
    if (std::fgets(linea, sizeof linea, stdin) == nullptr) return 0;
    std::string l = linea;
    if (!l.empty() && l.back() == '\n') l.pop_back();
    if (l.rfind("salir ", 0) == 0) return std::atoi(l.c_str() + 6);
    std::printf("= %s\n", l.c_str());
  }
}
