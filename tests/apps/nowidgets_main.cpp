// Links the application layer alone; what its dynamic section needs is what kvo_apps brings.

#include "apps/Cache.h"
#include "apps/HipAbortException.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvo::apps::Cache::instance()->clear();
    const kvo::apps::HipAbortException reason(kvo::apps::HipAbortStatus::CriticalError,
                                              kvo::hip::StatusCode::gui(kvo::hip::SUCCESS), QString());
    return reason.what()[0] == '\0' ? 1 : 0;
}
