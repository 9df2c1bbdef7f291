// ribomorph: converts RNA secondary structures between text formats. The
// run itself lives in ribomorphRun; here only what escapes it as an
// exception (an allocation that cannot be met, above all) is turned into a
// one-line message and exit code 1.
#include <iostream>
#include <new>
#include <stdexcept>

#include "ribomorphRun.h"

int main(int argc, char** argv) {
    try {
        return runRibomorph(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "Not enough memory to convert this input." << std::endl;
    } catch (const std::length_error&) {
        std::cerr << "Not enough memory to convert this input." << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "Unexpected failure: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Unexpected failure." << std::endl;
    }
    return 1;
}
