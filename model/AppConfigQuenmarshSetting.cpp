/*
 * Constructor only; every field keeps its in-class default.
 */
#include "model/AppConfigQuenmarshSetting.h"

namespace kvo::model {

AppConfigQuenmarshSetting::AppConfigQuenmarshSetting(QObject *parent)
    : QObject(parent)
{}

} // namespace kvo::model
