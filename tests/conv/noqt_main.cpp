// Runs without Qt: checks the format constants that project files, register files and the DAT
// mapping must agree on, and takes a register image through the model, both exporters and the parser
// so that all of them are linked into this program.
#include "conv/CExporter.h"
#include "conv/DatExporter.h"
#include "conv/Parser.h"
#include "conv/RegisterModel.h"
#include "conv/SupportedVersions_kvo7xxX.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// This counts the failed checks; main turns the count into the exit status.
int failures = 0;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

} // namespace

int main()
{
    using kvo::conv::SupportedVersions;
    // Both version constants, and each of the three version sets, must name format 41 and nothing
    // else.
    check(SupportedVersions::DefaultVersion == 41, "DefaultVersion is 41");
    check(SupportedVersions::WLCVariantVersion == 41, "WLCVariantVersion is 41");
    for (const auto *set : {&SupportedVersions::allVersions, &SupportedVersions::supportedJsonInputVersions,
                            &SupportedVersions::supportedDatExportVersions}) {
        check(set->size() == 1 && set->count(41) == 1, "a version set holds exactly 41");
    }
    check(SupportedVersions::translationFilePath.at(41) == "data/translation_kvo7xxX.json",
          "rules file of format 41");
    check(SupportedVersions::translationFilePath.count(40) == 0, "no rules file for format 40");

    using namespace kvo::conv;
    RegisterModel registers(
        std::make_unique<DatModel>(DatModel{{"WavePattern", {{{"0", "0x0000"}}, {{"1", "0x00A5"}}}}}));
    registers.setBitslice("WavePattern", "1", 3, 4, 6);
    const auto image = registers.model();
    // The expected 0x00B5 differs from the starting 0x00A5 only in bit 4, and it matches the value
    // 3 placed in bits 4 to 6.
    check(image->at("WavePattern").at(1).at("1") == "0x00B5", "bit slice written");

    std::ostringstream source;
    // The first argument false asks for the .c source, since tst_CExporter passes true only for
    // headers; the std::ostream shares the buffer of source, so the exported text can be read back
    // from source afterwards.
    CExporter(false, 41, 0, std::make_unique<DatModel>(*image))
        .doExport(std::make_unique<std::ostream>(source.rdbuf()), {"WavePattern"}, {});
    // The length constant is 2u because the WavePattern section of the image holds two registers.
    check(source.str().find("kvo_NSC_RfConfig_Wavepattern_len = 2u;") != std::string::npos,
          "C source written");

    std::ostringstream dat;
    DatExporter(41, 0, std::make_unique<DatModel>(*image))
        .doExport(std::make_unique<std::ostream>(dat.rdbuf()), {"WavePattern"}, {{"k", "v"}});
    // This mapping lists the same label and register names as the exported section; the parser
    // needs it to read the DAT bytes back.
    const std::string mapping = R"({"kvo-dat-mapping": {"dat-version": 41, "labels": ["WavePattern"],
                                    "mappings": {"WavePattern": [{"0": "0x0000"}, {"1": "0x0000"}]}}})";
    Parser parser(std::make_unique<std::istringstream>(dat.str()),
                  std::make_unique<std::istringstream>(mapping));
    check(parser.generate(), "DAT file read back");
    // Comparing the whole image shows that the bit-sliced value 0x00B5 came through the DAT export
    // and the parse unchanged.
    check(*parser.moveDataModel() == *image, "register image read back");
    check(parser.moveMetaData() == MetaData{{"k", "v"}}, "metadata read back");

    if (failures == 0)
        std::puts("conv_noqt: all checks passed");
    // Every check has already run by this point, because check only counts a failure and does not
    // stop the program.
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
