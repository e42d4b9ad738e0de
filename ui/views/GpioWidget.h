#pragma once

#include "ui/KvoWidget.h"

#include <QList>
#include <QMetaObject>

#include <memory>
#include <vector>

class QAbstractButton;

namespace kvo::model {
class GpioSetting;
}

namespace kvo::ui {

class Ui_GpioWidget;

// The eight GPIO pins of the reader board: edits each pin's setting in the project, shows the C
// initialisation code and, while the GPIO application runs, drives the pins live and shows the
// levels the board reports for inputs. The pin grid stays editable during a run.
class GpioWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit GpioWidget(QWidget *parent);
    ~GpioWidget() override;

public slots:
    void startApp();
    // The levels the board reports, in pin order; only input pins take theirs.
    void inputLevelChanged(const std::vector<bool> &levels);
    // Shows the settings of pin gpioIdx + 1, or of all pins for a negative index, and the code.
    void updateUIModel(int gpioIdx = -1);

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override;
    void onRunStarted() override;
    void onRunEnded() override;

private:
    // Grid rows: the kind of control; the grid column is the pin number.
    enum Row { PinNumber, Input, GlitchFilter, PullUp, Strength, High, Low };

    template <typename T> T *control(Row row, int index) const;
    // The setting of pin index + 1 of the current configuration; null without one.
    kvo::model::GpioSetting *setting(int index) const;
    // Shows pin values on the controls of column index + 1; setLevel also selects High or Low.
    void showPin(int index, const kvo::model::GpioSetting &pin, bool setLevel);
    void onLevelPressed(int index, QAbstractButton *button);
    void onStrengthPressed(int index);
    void onSettingUpdated(int index);

    std::unique_ptr<Ui_GpioWidget> m_ui;
    QList<QMetaObject::Connection> m_settingConnections; // to the current configuration's pins
};

} // namespace kvo::ui
