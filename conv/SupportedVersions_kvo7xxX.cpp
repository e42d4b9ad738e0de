#include "conv/SupportedVersions_kvo7xxX.h"
