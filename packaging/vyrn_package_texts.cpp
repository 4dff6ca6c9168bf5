// vyrn-package-texts NAME [VERSION]: prints one text the installer packages take from the
// program's own sources (scripts/package calls it); the versions' forms of VERSION when it is
// given. `vyrn-package-texts` alone lists the names.
#include <iostream>

#include "packaging/package_texts.hpp"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: vyrn-package-texts NAME [VERSION], NAME one of:\n" << vyrn::packaging::packageTextNames();
        return 2;
    }
    auto text = vyrn::packaging::packageText(argv[1], argc == 3 ? argv[2] : "");
    if (!text) {
        std::cerr << "vyrn-package-texts: " << text.error().text() << "\n";
        return 2;
    }
    std::cout << *text;
    if (text->empty() || text->back() != '\n') std::cout << '\n';
    return std::cout.flush() ? 0 : 1;
}
