// Runs without Qt: checks the format constants that project files, register files and the DAT
// mapping must agree on.
#include "conv/SupportedVersions_kvo7xxX.h"

#include <cstdio>
#include <cstdlib>

namespace {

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
    check(SupportedVersions::DefaultVersion == 41, "DefaultVersion is 41");
    check(SupportedVersions::WLCVariantVersion == 41, "WLCVariantVersion is 41");
    for (const auto *set : {&SupportedVersions::allVersions, &SupportedVersions::supportedJsonInputVersions,
                            &SupportedVersions::supportedDatExportVersions}) {
        check(set->size() == 1 && set->count(41) == 1, "a version set holds exactly 41");
    }
    check(SupportedVersions::translationFilePath.at(41) == "data/translation_kvo7xxX.json",
          "rules file of format 41");
    check(SupportedVersions::translationFilePath.count(40) == 0, "no rules file for format 40");
    if (failures == 0)
        std::puts("conv_noqt: all checks passed");
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
