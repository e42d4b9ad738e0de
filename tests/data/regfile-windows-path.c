/*
    ---------------------------------------------------------------
    SPDX-License-Identifier: BSD-3-Clause
    Copyright 2024 Vorlant Electronics Corp.

    Redistribution and use in source and binary forms, with or without
    modification, are permitted provided that the following conditions
    are met:

    1. Redistributions of source code must retain the above copyright
       notice, this list of conditions and the following disclaimer.

    2. Redistributions in binary form must reproduce the above copyright
       notice, this list of conditions and the following disclaimer in the
       documentation and/or other materials provided with the distribution.

    3. Neither the name of the copyright holder nor the names of its
       contributors may be used to endorse or promote products derived from
       this software without specific prior written permission.

    THIS SOFTWARE IS PROVIDED BY VORLANT ELECTRONICS CORP. AND CONTRIBUTORS
    "AS IS" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT
    LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR
    A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL VORLANT
    ELECTRONICS CORP. OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT,
    INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING,
    BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS
    OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND
    ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR
    TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE
    USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH
    DAMAGE.
    ---------------------------------------------------------------

    Project:     KVO7xxK

    Module:      ...
    File:        ...
    Description: ...

*/ 
/**
    BUILD-META-DATA
    Config Tool version : 1.5.0
    Date/Time           : 2024-03-05 07:08:09
    Input file          : C:\Users\lab\new\tuning 100%25\proj.vltmox
*/
/*
 * File Auto-Generated (not modified)
 */

#include "kvo_NSC_RfConfigVal.h"

const uint8_t kvo_NSC_RfConfig_Version_Major = 0x29u;

const uint8_t kvo_NSC_RfConfig_Version_Minor = 0u;

const uint8_t kvo_NSC_RfConfig_PollA106_len = 5u;
uint8_t kvo_NSC_RfConfig_PollA106[] = 
{
  0x29, 0x00, 0x02, 0x1e, 0x5a
};


const uint8_t kvo_NSC_RfConfig_Wavepattern_len = 3u;
uint8_t kvo_NSC_RfConfig_Wavepattern[] = 
{
  0x19, 0x32, 0x4a
};

