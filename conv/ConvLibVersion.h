/*
 * Text constants that identify the conversion library and its source revision, and the licence
 * block placed in generated C files. Every constant except the revision hash is inline constexpr,
 * so each translation unit that includes this header refers to the same object and no separate
 * definition is needed. The revision hash is only declared here and is defined once in
 * ConvLibVersion.cpp, which keeps its value in a single translation unit. Every constant is a
 * string_view over a string literal. The literal lives for the whole program, so these views never
 * dangle and can be handed out freely.
 */
#pragma once

#include <string_view>

// Identification of the conversion library. Only the licence block reaches generated files.
namespace version {

// Usable in constant expressions, so code can compare or concatenate it at compile time with no
// startup ordering concern.
inline constexpr std::string_view ZAVEK_PRODUCT_NAME = "KVO Conversion Library";
// Held as one text, not as separate numbers, so anyone needing numeric parts must split it on the
// dots themselves.
inline constexpr std::string_view ZAVEK_VERSION = "1.10.0";
// Seven hexadecimal characters of the source revision the library was configured from.
extern const std::string_view ZAVEK_GIT_HASH;
inline constexpr std::string_view ZAVEK_DISCLAIMER = "";

// Heads every generated C source and header: 41 lines, from "/*" to "*/ " and a line feed.
inline constexpr std::string_view ZAVEK_HEADER =
    "/*\n"
    "    ---------------------------------------------------------------\n"
    "    SPDX-License-Identifier: BSD-3-Clause\n"
    "    Copyright 2024 Vorlant Electronics Corp.\n"
    "\n"
    "    Redistribution and use in source and binary forms, with or without\n"
    "    modification, are permitted provided that the following conditions\n"
    "    are met:\n"
    "\n"
    "    1. Redistributions of source code must retain the above copyright\n"
    "       notice, this list of conditions and the following disclaimer.\n"
    "\n"
    "    2. Redistributions in binary form must reproduce the above copyright\n"
    "       notice, this list of conditions and the following disclaimer in the\n"
    "       documentation and/or other materials provided with the distribution.\n"
    "\n"
    "    3. Neither the name of the copyright holder nor the names of its\n"
    "       contributors may be used to endorse or promote products derived from\n"
    "       this software without specific prior written permission.\n"
    "\n"
    "    THIS SOFTWARE IS PROVIDED BY VORLANT ELECTRONICS CORP. AND CONTRIBUTORS\n"
    "    \"AS IS\" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT\n"
    "    LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR\n"
    "    A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL VORLANT\n"
    "    ELECTRONICS CORP. OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT,\n"
    "    INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING,\n"
    "    BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS\n"
    "    OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND\n"
    "    ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR\n"
    "    TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE\n"
    "    USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH\n"
    "    DAMAGE.\n"
    "    ---------------------------------------------------------------\n"
    "\n"
    "    Project:     KVO7xxK\n"
    "\n"
    "    Module:      ...\n"
    "    File:        ...\n"
    "    Description: ...\n"
    "\n"
    "*/ \n";

} // namespace version
