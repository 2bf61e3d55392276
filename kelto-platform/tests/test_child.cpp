// A small program the Windows process tests start in place of a shell. The first argument picks
// what it does; texts it prints are WTF-8, so that every UTF-16 unit can be compared.

#include "kelto-platform/command_line.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/wtf8.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

std::string wtf8(std::wstring_view units) {
    std::string text;
    kelto::append_wtf8(text, units);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);  // no "\r\n" translation
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {  // every argument after the mode, one per line, read as UTF-16
        int count = 0;
        wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
        for (int i = 2; i < count; ++i) std::cout << '<' << wtf8(wide[i]) << '>';
        LocalFree(wide);
    } else if (mode == "outputs") {  // outputs <exit code>
        std::cout << "out\n";
        std::cerr << "err\n";
        return std::atoi(argv[2]);
    } else if (mode == "echo") {  // writes a megabyte to standard error first, then copies the input
        std::cerr << std::string(1 << 20, 'e') << std::flush;
        char buffer[1 << 16];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) std::fwrite(buffer, 1, n, stdout);
    } else if (mode == "exit") {
        return 0;
    } else if (mode == "where") {  // the working folder and the named variables
        std::cout << kelto::path_to_utf8(std::filesystem::current_path()) << '\n';
        for (int i = 2; i < argc; ++i) {
            const char* value = std::getenv(argv[i]);
            std::cout << (value ? value : "-") << '\n';
        }
    } else if (mode == "flood") {  // writes lines until it is ended
        for (;;) std::cout << "flood flood flood flood flood flood flood flood flood flood flood flood\n";
    } else if (mode == "wait") {  // runs for a minute, for the tests that end it early
        Sleep(60000);
    } else if (mode == "console-window") {
        std::cout << (GetConsoleWindow() ? "window" : "none");
    } else if (mode == "self") {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::cout << wtf8(self);
    } else if (const auto path = kelto::first_argument_path(argc, argv)) {  // any other: itself, as read
        std::cout << kelto::path_to_utf8(*path);
    }
    return 0;
}
