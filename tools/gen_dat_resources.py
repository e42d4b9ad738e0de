#!/usr/bin/env python3
"""Writes the conversion resources of the "data" bundle from the register tables below:
the DAT mapping (dat-mapping-MOX.json, dat-mapping-WLC.json) and the default register image
(defaults-MOX.dat, defaults-WLC.dat). Both product lines ship the same contents.

    python3 tools/gen_dat_resources.py            # rewrites resources/data/
    python3 tools/gen_dat_resources.py --check    # exits 1 when a committed file differs
"""

import json
import pathlib
import sys

from generated_files import write_or_check

DAT_VERSION = 41
MINOR_VERSION = 0


def wave_block():
    names = []
    for pl in ("PL0", "PL1"):
        names.append(f"TX_WAVE_MOD_REG_{pl}")
        names.append(f"TX_WAVE_SHAPE_CONTROL_REG_{pl}")
        names += [f"TX_WAVE_SHAPE_S{i}_{pl}" for i in range(7, 0, -1)]
        names += [f"TX_WAVE_SHAPE_E{i}_{pl}" for i in range(7, 0, -1)]
    return names


POLL_A_106 = [
    "ANA_RX_FE_CONFIG_REG", "ANA_RX_BB_CONFIG_REG", "CL_DRX_CDR_LF_REG", "CL_DRX_RD_PMF_REG",
    "CL_DRX_RD_A_CTRL_REG", "CL_DRX_RD_A_CTRL2_REG", "CL_DRX_RD_TH0_REG", "CL_DRX_RD_TH1_REG",
    "CL_DRX_RD_TH2_REG", "CL_DRX_DYN_CHSEL_REG", "CL_DRX_DYN_CHSEL2_REG", "CL_DRX_DF_CTRL_REG",
    "CL_DRX_SIGDET_PMF_REG", "CL_TX_MILLER_WIDTH_REG",
] + wave_block() + ["ANT_TUNE"]


def inserted_before(names, new, before):
    i = names.index(before)
    return names[:i] + [new] + names[i:]


POLL_A_HIGH = inserted_before(POLL_A_106, "CL_RX_CONFIG1_REG", "CL_TX_MILLER_WIDTH_REG")

POLL_B = [
    "ANA_RX_FE_CONFIG_REG", "ANA_RX_BB_CONFIG_REG", "CL_DRX_RD_PMF_REG", "CL_DRX_RD_CTRL_REG",
    "CL_DRX_RD_TH0_REG", "CL_DRX_RD_TH1_REG", "CL_DRX_RD_TH2_REG", "CL_DRX_RD_B_CTRL0_REG",
    "CL_DRX_RD_B_CTRL1_REG", "CL_DRX_RD_B_CTRL2_REG", "CL_DRX_DYN_CHSEL_REG", "CL_DRX_DYN_CHSEL2_REG",
    "CL_DRX_DF_CTRL_REG", "CL_DRX_SIGDET_PMF_REG",
] + wave_block() + ["ANT_TUNE"]

POLL_F = [
    "ANA_RX_FE_CONFIG_REG", "ANA_RX_BB_CONFIG_REG", "CL_DRX_F_CTRL_REG", "CL_DRX_F_CDR_CTRL_REG",
    "CL_DRX_CDR_LF_REG", "CL_DRX_RD_TH0_REG", "CL_DRX_RD_TH1_REG", "CL_DRX_RD_TH2_REG",
    "CL_DRX_DYN_CHSEL_REG", "CL_DRX_DYN_CHSEL2_REG", "CL_DRX_DF_CTRL_REG", "CL_DRX_SIGDET_PMF_REG",
    "CL_RX_CONFIG1_REG",
] + wave_block() + ["ANT_TUNE"]

POLL_V = [n for n in inserted_before(POLL_A_106, "CL_DRX_V_CTRL_REG", "CL_DRX_DYN_CHSEL_REG")
          if n != "CL_TX_MILLER_WIDTH_REG"]

LISTEN_A = [
    "ANA_RX_FE_CONFIG_REG", "ANA_RX_BB_CONFIG_REG", "CL_DRX_CE_A_PMF_REG", "CL_DRX_CE_A_CTRL_REG",
    "CL_DRX_CE_A_HYST_REG", "CL_DRX_DF_CTRL_REG", "ANT_TUNE",
]

LISTEN_B = [
    "ANA_RX_FE_CONFIG_REG", "ANA_RX_BB_CONFIG_REG", "CL_DRX_CE_B_PMF_REG", "CL_DRX_CE_B_CTRL0_REG",
    "CL_DRX_CE_B_CTRL1_REG", "CL_DRX_CE_B_CTRL2_REG", "CL_DRX_CE_B_CTRL3_REG", "CL_DRX_DF_CTRL_REG",
    "ANT_TUNE",
]

MISC = [
    "TX_WAVE_CW_REG_PL0", "TX_WAVE_CW_REG_PL1", "DDPC_AVG_FACTOR", "DDPC_THRESHOLD_0_1",
    "DDPC_THRESHOLD_0_0", "DDPC_THRESHOLD_1_1", "DDPC_THRESHOLD_1_0", "ICD_RX_BUF_GAIN_CALIB_TH",
    "ICD_DETECTION_TH", "LPCD_SETTLING_TIME", "LPCD_RX_BUF_GAIN_CALIB_TH", "LPCD_DETECTION_TH",
    "LPCD_RFF_AMP", "TX_CONFIG", "TX_OFFSET", "WPT_RSSI_MAX",
]

LISTEN = [
    "ANA_RX_FE_CONFIG_REG", "ANA_RX_BB_CONFIG_REG", "CL_DRX_CE_A_PMF_REG", "CL_DRX_CE_A_CTRL_REG",
    "CL_DRX_CE_A_HYST_REG", "CL_DRX_CE_B_PMF_REG", "CL_DRX_CE_B_CTRL0_REG", "CL_DRX_CE_B_CTRL1_REG",
    "CL_DRX_CE_B_CTRL2_REG", "CL_DRX_CE_B_CTRL3_REG", "CL_DRX_F_CTRL_REG", "CL_DRX_F_CDR_CTRL_REG",
    "CL_DRX_CDR_LF_REG", "CL_DRX_RD_TH0_REG", "CL_DRX_RD_TH1_REG", "CL_DRX_RD_TH2_REG",
    "CL_DRX_V_CTRL_REG", "CL_DRX_DYN_CHSEL_REG", "CL_DRX_DYN_CHSEL2_REG", "CL_DRX_DF_CTRL_REG",
    "CL_DRX_SIGDET_PMF_REG", "CL_DRX_RF_TH0_REG", "CL_DRX_RF_TH1_REG", "CL_RX_CONFIG1_REG",
    "CL_COMM_FDT_REG", "TX_WAVE_MOD_REG_PL0", "TX_WAVE_MOD_REG_PL1", "ANT_TUNE", "ALM_PC_AVG",
    "ALM_PC_THRESHOLD_1", "ALM_PC_THRESHOLD_0",
]

WAVE_PATTERN = [str(i) for i in range(32)]


def run(head, zeros_before=None, mid=None, zeros_after=None):
    """Register bytes written as a head, optionally followed by zeros, one byte and zeros again."""
    data = bytes.fromhex(head)
    if zeros_before is not None:
        data += bytes(zeros_before)
    if mid is not None:
        data += bytes.fromhex(mid) + bytes(zeros_after)
    return data


# (label, segment id, register names, default register bytes), in file order.
SECTIONS = [
    ("RegsPollA_106", 0x03, POLL_A_106, run("29 00 02 1E 5A 07 28 0A 00 5F 0A 09 06 26", 33)),
    ("RegsPollA_212", 0x04, POLL_A_HIGH, run("29 00 02 1C 1B 03 28 0A 00 59 2C 09 14 20 13", 33)),
    ("RegsPollA_424", 0x05, POLL_A_HIGH, run("21 00 02 1C 1B 03 28 0A 00 59 34 04 14 20 09", 33)),
    ("RegsPollA_848", 0x06, POLL_A_HIGH, run("21 00 02 1C 1B 02 28 0A 00 59 34 0C 14 20 04", 33)),
    ("RegsPollB_106", 0x07, POLL_B, run("29 00 1E 04 28 0A 00 0E 00 00 DF 02 09 03 49", 15, "92", 16)),
    ("RegsPollB_212", 0x08, POLL_B, run("29 00 1D 04 28 0A 00 0E 00 00 59 14 09 24 49", 15, "92", 16)),
    ("RegsPollB_424", 0x09, POLL_B, run("21 00 1D 04 28 0A 00 0E 00 00 59 24 04 24 49", 15, "92", 16)),
    ("RegsPollB_848", 0x0A, POLL_B, run("21 00 1D 04 28 0A 00 0E 00 00 59 34 00 22 49", 15, "92", 16)),
    ("RegsPollF_212", 0x0B, POLL_F, run("21 00 17 1A 02 30 01 00 1F 06 0C 14 00 49", 15, "92", 16)),
    ("RegsPollF_424", 0x0C, POLL_F, run("21 00 17 1A 01 30 01 00 1F 06 0C 15 00 49", 15, "92", 16)),
    ("RegsPollV_026", 0x0D, POLL_V, run("25 00 02 1D 59 03 00 08 00 40 1F 2D 04 14", 16, "92", 16)),
    ("RegsPollV_053", 0x0E, POLL_V, run("25 00 02 1D 59 03 00 08 00 40 1F 1D 04 14", 16, "92", 16)),
    ("RegsPollV_106", 0x0F, POLL_V, run("21 00 02 1D 59 03 00 08 00 40 1F 1C 00 14", 16, "92", 16)),
    ("RegsListenA_212", 0x12, LISTEN_A, run("32 10 24 B8 1A 03 00")),
    ("RegsListenA_424", 0x13, LISTEN_A, run("32 10 33 B9 1A 03 00")),
    ("RegsListenA_848", 0x14, LISTEN_A, run("32 10 25 BA 08 0F 00")),
    ("RegsListenB_212", 0x16, LISTEN_B, run("3A 10 35 27 68 20 00 0B 00")),
    ("RegsListenB_424", 0x17, LISTEN_B, run("32 10 35 27 48 20 00 01 00")),
    ("RegsListenB_848", 0x18, LISTEN_B, run("32 10 35 23 A4 40 00 03 00")),
    ("MiscSettings", 0x02, MISC, run("59 B1 03 00 00 00 00 32 05 07 32 10 50 03 00 2D")),
    ("RegsListen", 0x1D, LISTEN,
     run("32 10 24 B7 2B 35 2F B0 00 00 17 1A 01 A0 00 00 91 1F 06 03 14 80 05 00 71 59 B1 00 03 00 00")),
    ("WavePattern", 0x20, WAVE_PATTERN,
     run("19 32 4A 62 78 8E A2 B4 C5 D4 E1 EC F4 FA FE FF FE FA F4 EC E1 D4 C5 B4 A2 8E 78 62 4A 32 19 00")),
]


def mapping_text():
    document = {
        "kvo-dat-mapping": {
            "dat-version": DAT_VERSION,
            "labels": [label for label, _, _, _ in SECTIONS],
            "mappings": {label: [{name: "0x0000"} for name in names] for label, _, names, _ in SECTIONS},
        }
    }
    return json.dumps(document, indent=4, sort_keys=True) + "\n"


def defaults_bytes():
    payload = bytearray()
    for label, segment_id, names, values in SECTIONS:
        if len(values) != len(names):
            raise SystemExit(f"{label}: {len(values)} default bytes for {len(names)} registers")
        payload += bytes([segment_id, len(names)]) + values
    return bytes([DAT_VERSION, MINOR_VERSION]) + len(payload).to_bytes(2, "big") + payload


def main():
    data_dir = pathlib.Path(__file__).resolve().parent.parent / "resources" / "data"
    outputs = {}
    for line in ("MOX", "WLC"):
        outputs[data_dir / f"dat-mapping-{line}.json"] = mapping_text().encode("utf-8")
        outputs[data_dir / f"defaults-{line}.dat"] = defaults_bytes()
    return write_or_check(outputs)


if __name__ == "__main__":
    sys.exit(main())
