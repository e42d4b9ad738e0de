#!/usr/bin/env python3
"""Writes the translation rules of the "data" bundle (translation-MOX.json, translation-WLC.json,
the same bytes) from the tables below.

The rules document mirrors the project document: the conversion hands every setting of a project
the rule list at the same place here (same keys, same array positions). Every project member keeps a
member here, an empty object or text where it translates to nothing, so that the two documents also
match position by position in key order.

    python3 tools/gen_translation_rules.py            # rewrites resources/data/
    python3 tools/gen_translation_rules.py --check    # exits 1 when a committed file differs
"""

import json
import pathlib
import sys

from generated_files import write_or_check

MAX_AMPLITUDE_CODE = 177

TYPES = [
    "TypeA_106", "TypeA_212", "TypeA_424", "TypeA_848",
    "TypeB_106", "TypeB_212", "TypeB_424", "TypeB_848",
    "TypeF_212", "TypeF_424",
    "TypeV_026", "TypeV_053", "TypeV_106",
]

LISTEN_SECTIONS_DEQ = [
    "RegsListenA_212", "RegsListenA_424", "RegsListenA_848",
    "RegsListenB_212", "RegsListenB_424", "RegsListenB_848",
    "RegsListen",
]

# Keys are patterns as well as texts ("." matches any character). "peak - 62.5% " ends with a
# blank: kept as it has always shipped, so projects written for it convert unchanged.
SLICER_THRESHOLDS = {
    "peak - 93.8%": 0, "peak - 90.6%": 1, "peak - 87.5%": 2, "peak - 84.4%": 3,
    "peak - 81.3%": 4, "peak - 78.1%": 5, "peak - 62.5% ": 6, "peak - 50%": 7,
    "peak - 37.5%": 8, "peak - 31.3%": 9, "peak - 25%": 10, "peak - 15.6%": 11,
}

# Project members that translate to nothing. "AppConfigWLCNDebug" stands where the project has
# "AppConfigWLCDebug", at the same position in key order; it is shipped under that name and holds
# no rules, so the project member finds none.
EMPTY_SECTIONS = [
    "AppConfig", "AppConfigDebugSignals", "AppConfigListenerOemParams", "AppConfigListenerParams",
    "AppConfigPollerParams", "AppConfigPolling", "AppConfigWLCNDebug", "Board", "EmvCo_settings",
    "FeliCa_settings", "ListenerSettings",
]


def poll_section(nfc_type):
    """"TypeA_106" -> "RegsPollA_106"."""
    return "RegsPoll" + nfc_type[len("Type"):]


def basic(dat_map, register, start, end, bitslice=None, value_map=None):
    rule = {
        "c3u-rule": "basic", "dat-map": dat_map, "register": register,
        "bitslice": bitslice or register, "bitslice-start": start, "bitslice-end": end,
    }
    if value_map is not None:
        rule["value-map"] = value_map
    return rule


def multi_reg(dat_map, *entries):
    """entries: (register, bitslice or None, base, start, end)"""
    return {
        "c3u-rule": "multi-reg", "dat-map": dat_map,
        "registers": [
            {"register-name": register, "bitslice": bitslice or register, "bitslice-base": base,
             "bitslice-start": start, "bitslice-end": end}
            for register, bitslice, base, start, end in entries
        ],
    }


def byte_reg(dat_map, register):
    return [multi_reg(dat_map, (register, None, 0, 0, 7))]


def amplitude(dat_map, register):
    return [{
        "c3u-rule": "waveamplitude", "dat-map": dat_map, "register": register, "bitslice": register,
        "bitslice-start": 0, "bitslice-end": 7, "max-value": MAX_AMPLITUDE_CODE,
    }]


def card_mode():
    listen = "RegsListen"
    return [{
        "FdThreshold": [multi_reg(listen, ("CL_DRX_RF_TH0_REG", "RD_CFG_TH_L", 0, 0, 7),
                                  ("CL_DRX_RF_TH1_REG", "RD_CFG_TH_H", 8, 0, 7))],
        "FrameDelayTime": byte_reg(listen, "CL_COMM_FDT_REG"),
        "GainIdx": [multi_reg(listen, ("ANA_RX_BB_CONFIG_REG", "RX_BB_GAIN_SEL", 0, 0, 1))],
        "CwModRp": amplitude(listen, "TX_WAVE_MOD_REG_PL0"),
        "CwModHp": amplitude(listen, "TX_WAVE_MOD_REG_PL1"),
        "DeQEnabled": [basic(section, "ANT_TUNE", 7, 7, "DEQ_EN") for section in LISTEN_SECTIONS_DEQ],
        "TuneDACVal": [multi_reg(listen, ("ANT_TUNE", "TUNE_DAC_VAL", 0, 0, 4))],
        "ALM_PowerAverage": byte_reg(listen, "ALM_PC_AVG"),
        "ALM_PowerThreshold": [multi_reg(listen, ("ALM_PC_THRESHOLD_0", None, 0, 0, 7),
                                         ("ALM_PC_THRESHOLD_1", None, 8, 0, 7))],
    }]


def receiver():
    types = {}
    for nfc_type in TYPES:
        section = poll_section(nfc_type)
        rules = {
            "Gain": [basic(section, "ANA_RX_BB_CONFIG_REG", 0, 1, "RX_BB_GAIN_SEL",
                           {"0dB": 0, "6dB": 1, "12dB": 2, "18dB": 3})],
            "Rx_Input_Resistance": [basic(section, "ANA_RX_FE_CONFIG_REG", 4, 5, "RX_PPF_SEL",
                                          {"NC": 0, "6kOhm": 1, "12kOhm": 2, "48kOhm": 3})],
            "Rx_Threshold": [multi_reg(section, ("CL_DRX_RD_TH0_REG", "RD_CFG_TH0", 0, 0, 7),
                                       ("CL_DRX_RD_TH1_REG", "RD_CFG_TH1", 8, 0, 7),
                                       ("CL_DRX_RD_TH2_REG", "RD_CFG_TH_H", 16, 0, 4))],
        }
        if nfc_type.startswith("TypeV_"):
            rules["SlicerThresholdSelection"] = [basic(section, "CL_DRX_V_CTRL_REG", 0, 3, "CE_CFG_V_THR_SEL",
                                                       SLICER_THRESHOLDS)]
        types[nfc_type] = rules
    return [types]


def waveshaping(section, power):
    rules = {
        "WaveCountFalling": [multi_reg(section, (f"TX_WAVE_SHAPE_CONTROL_REG_{power}", None, 0, 0, 2))],
        "WaveCountRising": [multi_reg(section, (f"TX_WAVE_SHAPE_CONTROL_REG_{power}", None, 0, 3, 5))],
    }
    for step in range(1, 8):
        rules[f"Falling{step}"] = amplitude(section, f"TX_WAVE_SHAPE_S{step}_{power}")
        rules[f"Rising{step}"] = amplitude(section, f"TX_WAVE_SHAPE_E{step}_{power}")
    return rules


def high_power():
    misc = "MiscSettings"
    rules = {
        "TxPhaseOffset": [basic(misc, "TX_OFFSET", 0, 5, value_map={"0": 0, "(\\d*)(/fc)": 0})],
        "PowerAmplifierMode": [basic(misc, "TX_CONFIG", 3, 4, "TX_PA_MODE",
                                     {"standard": 0, "high": 1, "low": 2})],
        "Single_Ended": [basic(misc, "TX_CONFIG", 2, 2, "TX_SE_OUT_EN")],
        "AmplitudeRp": amplitude(misc, "TX_WAVE_CW_REG_PL0"),
        "AmplitudeHp": amplitude(misc, "TX_WAVE_CW_REG_PL1"),
        "MaxAntennaVoltage": byte_reg(misc, "WPT_RSSI_MAX"),
    }
    for nfc_type in TYPES:
        section = poll_section(nfc_type)
        per_type = {
            "CwMod": amplitude(section, "TX_WAVE_MOD_REG_PL1"),
            "DeQEnabled": [basic(section, "ANT_TUNE", 7, 7, "DEQ_EN")],
            "TuneDACVal": [multi_reg(section, ("ANT_TUNE", "TUNE_DAC_VAL", 0, 0, 4))],
            "Waveshaping": waveshaping(section, "PL1"),
        }
        if nfc_type.startswith("TypeA_"):
            per_type["MillerWidth"] = byte_reg(section, "CL_TX_MILLER_WIDTH_REG")
        rules[nfc_type] = per_type
    return rules


def reduced_power():
    misc = "MiscSettings"
    rules = {
        "Tx_DPC_Lower_Threshold": [multi_reg(misc, ("DDPC_THRESHOLD_0_0", None, 0, 0, 7),
                                             ("DDPC_THRESHOLD_0_1", None, 8, 0, 7))],
        "Tx_DPC_Upper_Threshold": [multi_reg(misc, ("DDPC_THRESHOLD_1_0", None, 0, 0, 7),
                                             ("DDPC_THRESHOLD_1_1", None, 8, 0, 7))],
        "Tx_DPC_AverageIdx": byte_reg(misc, "DDPC_AVG_FACTOR"),
        "Tx_Dynamic_Power_Control_Enable": {},
    }
    for nfc_type in TYPES:
        section = poll_section(nfc_type)
        rules[nfc_type] = {
            "CwMod": amplitude(section, "TX_WAVE_MOD_REG_PL0"),
            "Waveshaping": waveshaping(section, "PL0"),
        }
    return rules


def transmitter():
    misc = "MiscSettings"
    return [{
        "Transmitter_ICD": {
            "GainCalibrationThreshold": byte_reg(misc, "ICD_RX_BUF_GAIN_CALIB_TH"),
            "Threshold": byte_reg(misc, "ICD_DETECTION_TH"),
        },
        "Transmitter_LPCD": {
            "Amplitude": amplitude(misc, "LPCD_RFF_AMP"),
            "GainCalibrationThreshold": byte_reg(misc, "LPCD_RX_BUF_GAIN_CALIB_TH"),
            "SettlingTime": byte_reg(misc, "LPCD_SETTLING_TIME"),
            "Threshold": byte_reg(misc, "LPCD_DETECTION_TH"),
            "ldoSettling": {},
        },
        "Transmitter_Setting1": high_power(),
        "Transmitter_Setting2": reduced_power(),
        "Transmitter_Waveform": {"Shape": [{"c3u-rule": "waveform", "dat-map": "WavePattern"}]},
    }]


def rules_text():
    translation = {"version": 1, "product": "KVO7xxX", "Diversity": "", "ConfigToolVersion": ""}
    translation.update({name: {} for name in EMPTY_SECTIONS})
    translation["CardMode_settings"] = card_mode()
    translation["RX_settings"] = receiver()
    translation["TX_settings"] = transmitter()
    return json.dumps({"kvo-translation": translation}, indent=4, sort_keys=True) + "\n"


def main():
    data_dir = pathlib.Path(__file__).resolve().parent.parent / "resources" / "data"
    content = rules_text().encode("utf-8")
    outputs = {data_dir / f"translation-{line}.json": content for line in ("MOX", "WLC")}
    return write_or_check(outputs)


if __name__ == "__main__":
    sys.exit(main())
