// Writes the tests' own cartridge image to a file, to try it in an emulator
// by hand: write_test_rom PATH [MONEY [ARROWS]].
#include "TestRom.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: write_test_rom PATH [MONEY [ARROWS]]\n");
        return 2;
    }
    tovik::test::GameValues values{.money = 500, .maxLife = 24, .arrows = 30};
    if (argc > 2)
        values.money = std::atoi(argv[2]);
    if (argc > 3)
        values.arrows = static_cast<std::uint8_t>(std::atoi(argv[3]));
    try {
        tovik::test::writeFile(argv[1], tovik::test::testRom(tovik::test::game(values)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_test_rom: %s\n", error.what());
        return 1;
    }
    return 0;
}
