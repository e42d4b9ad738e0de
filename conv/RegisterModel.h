#pragma once

#include "conv/DatModel.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace kvo::conv {

// A request the register model rejects; the model is unchanged when it is thrown.
class RegisterModelException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Holds the register image between parsing and export; the translation rules change it only
// through setBitslice. Owns its DatModel until model() hands it on.
class RegisterModel
{
public:
    explicit RegisterModel(std::unique_ptr<DatModel> model);

    // Hands the image on; afterwards every setBitslice throws.
    [[nodiscard]] std::unique_ptr<DatModel> model();

    // Writes value into bits start..end (inclusive, bit 0 least significant) of the named register.
    // The slice must lie within bits 0..31 and be at most 31 bits wide.
    void setBitslice(std::string_view label, std::string_view registerName, int32_t value, int32_t start,
                     int32_t end) const;

private:
    std::unique_ptr<DatModel> m_model;
};

} // namespace kvo::conv
