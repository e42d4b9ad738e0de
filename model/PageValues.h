#pragma once

#include "model/CardModeSetting.h"
#include "model/ReadNotes.h"
#include "model/ValueRange.h"
#include "model/utils.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace kvo::model {

class KvoConfig;

// What the editor pages show of a project: the ranges of their controls and the rules by which
// a page shows a value. A page stores what it shows as it is bound, so every load holds the
// project to them first; binding a page then changes nothing, and a save or an export writes the
// same whichever pages were opened. The pages take their controls' ranges from here. A control
// that a page never shows is not listed: its field keeps what is stored.
class PageValues
{
public:
    // System configuration page.
    static constexpr ValueRange SPI_CLOCK_FREQUENCY{120000, 10000000}; // Hz
    static constexpr ValueRange SHUTDOWN_TEMPERATURE{1, 127};          // °C
    // Receiver pages: the noise-level threshold of every NFC type.
    static constexpr ValueRange RX_THRESHOLD{0, 2097151};
    // Transmitter power, LPCD and card-mode pages: the amplitude sliders, in half percent steps.
    static constexpr ValueRange AMPLITUDE{0, AMPLITUDE_PERCENT_MAX};
    // The DDPC view's boxes of the two CW amplitudes, in percent.
    static constexpr ValueRange DDPC_AMPLITUDE{0, AMPLITUDE_PERCENT_MAX, 1};
    // The dynamic power control thresholds: transmitter power page and DDPC view.
    static constexpr ValueRange DPC_THRESHOLD{0, 25000};
    // Transmitter power page: the phase offset's list, one entry per step of 1/fc.
    static constexpr ValueRange TX_PHASE_OFFSET{0, 63};
    // LPCD page. Its threshold is a slider: a larger value shows at the slider's end and stays
    // until the user moves it.
    static constexpr ValueRange LPCD_SETTLING_TIME{7, 255}; // µs
    static constexpr ValueRange LPCD_THRESHOLD{0, 60};
    // Card-mode page.
    static constexpr ValueRange FD_THRESHOLD{0, CardModeSetting::FD_THRESHOLD_MAX};
    // Polling page. A loop with card detection needs a pause between its cycles.
    static constexpr ValueRange IDLE_TIME{0, 9999};           // ms
    static constexpr ValueRange IDLE_TIME_WITH_LPCD{1, 9999}; // ms
    static constexpr ValueRange NTH_CYCLE{2, 255};
    static constexpr ValueRange POLL_FREQUENCY{0, 255};
    static constexpr ValueRange DEVICE_LIMIT{0, 5};    // types A, B and F
    static constexpr ValueRange DEVICE_LIMIT_V{0, 50}; // type V
    // Polling page: the entries of its lists. The ACM bit rate's list is hidden, but the code
    // snippet below the page names its entries.
    static constexpr ValueRange BAIL_OUT{0, 3};
    static constexpr ValueRange ISO_DEP_BIT_RATE{0, 4};
    static constexpr ValueRange NFC_DEP_BIT_RATE{0, 3};
    static constexpr ValueRange ACM_BIT_RATE{0, 2};
    static constexpr ValueRange LISTEN_ISO_DEP{0, 3};
    static constexpr ValueRange LISTEN_NFC_DEP{0, 3};
    // FeliCa view. Its test type is a tab, its digital protocol test an entry of a list.
    static constexpr ValueRange FELICA_TEST_TYPE{0, 2};
    static constexpr ValueRange FELICA_DIGITAL_TEST_TYPE{0, 11};
    static constexpr ValueRange FELICA_TEST_COUNT{0, 100};
    static constexpr ValueRange FELICA_TIMEOUT{1, 1000};    // ms
    static constexpr ValueRange FELICA_GUARD_TIME{1, 1999}; // ms
    // GPIO view: a drive strength shows as one to four bars, on the pins that have one.
    static constexpr ValueRange GPIO_STRENGTH{0, 3};

    // A saved value that a page shows in a box, or as an entry of a list, and stores as shown.
    struct Field
    {
        QString path; // in the project document, below "kvo-config"
        std::function<ValueRange(const KvoConfig &)> range;
        std::function<double(const KvoConfig &)> value;
        std::function<void(KvoConfig &, double)> setValue;
        // The value as a save writes it.
        std::function<QJsonValue(const KvoConfig &)> saved;
    };
    // Every such value, in the order of the pages.
    static const std::vector<Field> &fields();

    // Holds every value of config to what the pages show, through the settings' setters; returns
    // the values whose saved form changed, in the order of the project document.
    [[nodiscard]] static QList<ValueChange> hold(KvoConfig &config);
};

} // namespace kvo::model
