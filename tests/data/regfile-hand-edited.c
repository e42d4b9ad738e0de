/* RF configuration of the lab reader, edited by hand */
#include "kvo_NSC_RfConfigVal.h"

const uint8_t kvo_NSC_RfConfig_Version_Major = 41u;   /* decimal */
const uint8_t kvo_NSC_RfConfig_Version_Minor = 0x0Cu;

const uint8_t kvo_NSC_RfConfig_PollA106_len = 2u;
uint8_t kvo_NSC_RfConfig_PollA106[] = { 0x1F, 0xA0 };

const uint8_t kvo_NSC_RfConfig_Wavepattern_len=3u;
uint8_t kvo_NSC_RfConfig_Wavepattern[]={0x7, 0x80,
    0xff};

/**
    BUILD-META-DATA
    Author    : lab bench 3
    Date/Time : 2024-05-01 10:00:00
*/
