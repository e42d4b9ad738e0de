#pragma once

#include <QString>

namespace kvo::hip {

// The RF configuration for the board: the DAT file whose content the uploader sends.
struct RfConfiguration
{
    QString datFilePath;
};

} // namespace kvo::hip
