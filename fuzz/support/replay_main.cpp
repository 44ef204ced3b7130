// Without libFuzzer (another compiler than clang): runs a target over the seed files given on
// the command line and over seeded mutations of each, so the sanitizer build still exercises it.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    std::mt19937 random(1);
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string seed{std::istreambuf_iterator<char>(in), {}};
        for (int round = 0; round < 2000; ++round) {
            std::string input = seed;
            for (int edits = 1 + int(random() % 4); edits > 0 && !input.empty(); --edits) {
                const size_t at = random() % input.size();
                switch (random() % 3) {
                    case 0:
                        input[at] = char(random());
                        break;
                    case 1:
                        input.erase(at, 1 + random() % 8);
                        break;
                    default:
                        input.insert(at, input.substr(random() % input.size(), 1 + random() % 16));
                }
            }
            if (round == 0) input = seed;
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
    return 0;
}
