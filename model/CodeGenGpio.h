#pragma once

#include <QByteArray>
#include <QList>

namespace kvo::model {

class GpioSetting;

// C code with which firmware on the chip's driver library configures the pins as given and sets
// the level of each output, one block per setting in list order. Lines end in "\n"; an empty
// list gives an empty text.
QByteArray generateInitCodeSnippet(const QList<GpioSetting *> &settings);

} // namespace kvo::model
