// One of the test tree's faulty servers as a program, to aim brelvane-probe at by hand:
//   BRELVANE_KEY=secret probe_faulty_server split|length|junk|check|order|reserved|none
// It prints the port it listens on (127.0.0.1 only) and runs until its standard input ends.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "faulty_server.h"
#include "protocol/key_text.h"

int main(int argc, char **argv)
{
    using probetest::Fault;
    const struct
    {
        const char *name;
        Fault fault;
    } faults[] = {{"none", Fault::None}, {"split", Fault::CloseOnSplitFrame},
        {"length", Fault::TrustsLength}, {"junk", Fault::SilentAfterJunk},
        {"check", Fault::WrongCheck}, {"order", Fault::BurstOutOfOrder},
        {"reserved", Fault::SilentOnReserved}};
    if (argc != 2) {
        std::cerr << "usage: BRELVANE_KEY=K probe_faulty_server "
                     "none|split|length|junk|check|order|reserved\n";
        return 2;
    }
    for (const auto &f : faults) {
        if (std::strcmp(argv[1], f.name) != 0)
            continue;
        // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any thread starts
        const char *key = std::getenv("BRELVANE_KEY");
        std::u16string key16;
        for (const char *c = key ? key : ""; *c != 0; ++c)
            key16 += static_cast<char16_t>(static_cast<unsigned char>(*c));
        const probetest::FaultyServer server(f.fault, protocol::DeriveKeyText(key16).keyText);
        std::cout << "listening on 127.0.0.1:" << server.Port() << std::endl;
        std::string ignored;
        while (std::getline(std::cin, ignored)) { }
        return 0;
    }
    std::cerr << "probe_faulty_server: no such fault\n";
    return 2;
}
