#pragma once

#include "model/TypeNames.h"
#include "ui/KvoWidget.h"

#include <cstdint>
#include <map>
#include <memory>

class QLineEdit;
class QPushButton;

namespace kvo::ui {

class Ui_SigDetMeasurementWidget;

// Measures the signal-detector level of one NFC type at a time on the board and writes a measured
// value into that type's receiver threshold on request. GUI thread only.
class SigDetMeasurementWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit SigDetMeasurementWidget(QWidget *parent = nullptr);
    ~SigDetMeasurementWidget() override;

    // Shows or hides the rows of A and B above 106 kbit/s and of V53 and V106.
    void setHbrVisibility(bool visible) override;

private slots:
    // The run's end, as the base's appDone().
    void measurementFinished();
    void measurementReceived(kvo::model::NfcType measurement, uint16_t value);
    void runMeasurement(kvo::model::NfcType measurement);

protected:
    void onRunStarted() override;
    void onRunEnded() override;

private:
    struct Row
    {
        QPushButton *apply;
        QLineEdit *value;
        QPushButton *detect;
    };

    // Writes the row's value into the type's receiver threshold when it differs.
    void applyMeasuredValue(kvo::model::NfcType type);

    std::unique_ptr<Ui_SigDetMeasurementWidget> m_ui;
    std::map<kvo::model::NfcType, Row> m_rows; // all 13 types
};

} // namespace kvo::ui
