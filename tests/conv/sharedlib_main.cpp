// An outside caller of the shared conversion library: converts a small project on the default
// register image read back through the library itself, and compares the result with the input.
#include "conv/ConvLib.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Names of the checks that failed, reported together at the end.
std::vector<std::string> failed;

void check(bool condition, const char *what)
{
    if (!condition)
        failed.emplace_back(what);
}

// A DAT file of one "WavePattern" section of two registers, with a matching mapping.
const char DAT[] = {0x29, 0x00, 0x00, 0x04, 0x20, 0x02, 0x11, 0x22};
const char *const MAPPING = R"({"kvo-dat-mapping": {"dat-version": 41, "labels": ["WavePattern"],
                                "mappings": {"WavePattern": [{"0": "0x0000"}, {"1": "0x0000"}]}}})";

std::unique_ptr<std::istream> stream(const std::string &text)
{
    return std::make_unique<std::istringstream>(text, std::ios::in | std::ios::binary);
}

} // namespace

int main()
{
    using namespace kvo::conv;
    const ConvLib lib;
    const std::string dat(DAT, sizeof DAT);
    std::string messages;
    const MessageCallback callback = [&](const std::string &message) { messages += message + "\n"; };

    const std::string config = R"({"kvo-config": {"version": 41, "W": {"A": "0x33"}}})";
    const std::string rules =
        R"({"kvo-translation": {"W": {"A": [{"c3u-rule": "multi-reg", "dat-map": "WavePattern",
        "registers": [{"bitslice": "A", "bitslice-base": 0, "bitslice-start": 0, "bitslice-end": 7,
                       "register-name": "1"}]}]}}})";
    std::stringbuf written;
    check(lib.convert(stream(config), std::make_unique<std::ostream>(&written), stream(dat), stream(MAPPING),
                      stream(rules), FileFormat::Dat, callback, {}) == Status::Ok,
          "convert");
    check(written.str() == std::string("\x29\x00\x00\x04\x20\x02\x11\x33", 8), "converted bytes");

    RegisterValues values;
    check(lib.readDat(stream(written.str()), stream(MAPPING), values, callback) == Status::Ok, "readDat");
    check(values["WavePattern"]["1"] == 0x33, "register read back");

    std::string difference;
    check(ConvLib::compareConfigs(nullptr, nullptr, difference, MessageCallback()) == Status::NoCallback,
          "compareConfigs without a callback");
    check(lib.compareRegisterModels(nullptr, nullptr, {}).empty(), "compareRegisterModels of nothing");
    check(lib.compareMetaData({{"a", "1"}}, {}) == "a: \"1\" <missing>\n", "compareMetaData");
    check(lib.diff(nullptr, stream(dat), difference, callback) == Status::InputStreamError,
          "diff without input");

    for (const std::string &name : failed)
        std::fprintf(stderr, "FAIL: %s\n", name.c_str());
    if (!failed.empty()) {
        std::fprintf(stderr, "Messages of the library:\n%s", messages.c_str());
        return EXIT_FAILURE;
    }
    std::puts("conv_shared_client: all checks passed");
    return EXIT_SUCCESS;
}
