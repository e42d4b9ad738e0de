#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QStatusBar;

namespace kvo::model {
class KvoConfig;
}

namespace kvo::ui {

// The base of the module views that take the whole configuration or run board applications.
// GUI thread only.
class KvoWidget : public QWidget
{
    Q_OBJECT
public:
    // name is the view's display name. The status bar is the main window's: the one named
    // "statusBar" below parent or, failing that, below one of parent's ancestors.
    KvoWidget(QWidget *parent, const QString &name);
    ~KvoWidget() override;

    QStatusBar *statusBar() { return m_statusBar; }
    const QString &name() const { return m_name; }

    // Keeps config and, when it is not null, hands it to onSetConfig (also when it is the same
    // configuration again).
    void setConfig(kvo::model::KvoConfig *config);
    // Null before the first setConfig and once that configuration has been destroyed.
    kvo::model::KvoConfig *config() const;

    // The DAT file named on the command line, which applications send instead of exporting the
    // current configuration; empty when none was named. Set once at start-up, before any view.
    static QString forcedExternalDatFile();
    static void setForcedExternalDatFile(const QString &file);

public: // overridden by the views that have them
    // Shows or hides the rows of the high bit rates.
    virtual void setHbrVisibility(bool visible);

public slots:
    // Stops the view's running application.
    virtual void stopApp();

protected:
    // Binds the view's controls to a new current configuration; never called with null.
    virtual void onSetConfig(kvo::model::KvoConfig *config);

private:
    QStatusBar *m_statusBar = nullptr; // not owned
    QString m_name;
    QPointer<kvo::model::KvoConfig> m_config; // not owned
};

} // namespace kvo::ui
