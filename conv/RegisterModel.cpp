#include "conv/RegisterModel.h"

#include <string>

namespace kvo::conv {

RegisterModel::RegisterModel(std::unique_ptr<DatModel> model)
    : m_model(std::move(model))
{}

std::unique_ptr<DatModel> RegisterModel::model()
{
    return std::move(m_model);
}

void RegisterModel::setBitslice(std::string_view label, std::string_view registerName, int32_t value,
                                int32_t start, int32_t end) const
{
    if (!m_model)
        throw RegisterModelException("No ownership of a DatModel");
    // Slices outside a 32-bit value or 32 bits wide would need shifts that are undefined.
    if (start < 0 || end < start || end > 31 || end - start + 1 > 31)
        throw RegisterModelException("Invalid bitslice definition");
    const int32_t width = end - start + 1;
    if (int64_t{value} >= (int64_t{1} << width))
        throw RegisterModelException("Value exceeds bitslice range");

    const auto section = m_model->find(label);
    std::string *valueText = nullptr;
    if (section != m_model->end()) {
        for (RegisterEntry &candidate : section->second) {
            if (const auto found = candidate.find(registerName); found != candidate.end()) {
                valueText = &found->second;
                break;
            }
        }
    }
    if (!valueText)
        throw RegisterModelException("Invalid register definition: " + std::string(registerName));

    const int32_t current = registerValueFromText(*valueText);
    // Only bits of the low 16 are cleared; the shifted value itself is not cut, so a slice reaching
    // above bit 15 (or a negative value) can widen the register.
    const uint32_t mask = ((uint32_t{0xFFFF} & ((uint32_t{1} << width) - 1)) << start) & 0xFFFF;
    const uint32_t shifted = static_cast<uint32_t>(value) << start;
    const uint32_t updated = (static_cast<uint32_t>(current) & ~mask) | shifted;
    *valueText = registerValueText(static_cast<int32_t>(updated));
}

} // namespace kvo::conv
