#include "model/CodeGenSystem.h"

#include "model/SystemConfig.h"

namespace kvo::model {

QByteArray generateInitCodeSnippet(const SystemConfig &config)
{
    QByteArray entries;
    int count = 0;
    if (config.shutdownTempEnabled) {
        // A negative temperature, which only a project file can hold, keeps its sign.
        const QByteArray value = QByteArray::number(config.shutdownTemp);
        entries += "  {\n";
        entries += "    .ID = kvo_MOX_SYS_CFG_TempErrTresh,\n";
        entries += "    .Data.Value = " + value + "U,\n";
        entries += "    .Len = 1,\n";
        entries += "  },\n";
        ++count;
    }
    return "kvo_MOX_HWConfig_t hw_cfg[] = {\n" + entries + "};\n\n" +
           "kvo_MOX_UpdateHardwareConfiguration(&mox, " + QByteArray::number(count) + ", hw_cfg);\n";
}

} // namespace kvo::model
