#pragma once

#include "conv/DatModel.h"
#include "conv/Parser.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

// Helpers shared by the conversion tests: the shipped resources, register files as streams and
// small register images.
namespace convtest {

inline QString resourcePath(const QString &name)
{
    return QStringLiteral(KVO_RESOURCES_DIR "/data/") + name;
}

inline std::string readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline QByteArray bytesOf(const std::string &text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::unique_ptr<std::istream> streamOf(const std::string &bytes)
{
    return std::make_unique<std::istringstream>(bytes, std::ios::in | std::ios::binary);
}

inline std::unique_ptr<std::istream> shippedMapping()
{
    return streamOf(readFile(resourcePath(QStringLiteral("dat-mapping-MOX.json"))));
}

// A parser that has run generate() on the bytes; a null mapping selects the compiled-in one.
struct Parsed
{
    std::unique_ptr<kvo::conv::Parser> parser;
    bool ok = false;
};

inline Parsed parse(const std::string &bytes, std::unique_ptr<std::istream> mapping)
{
    Parsed result;
    result.parser = std::make_unique<kvo::conv::Parser>(streamOf(bytes), std::move(mapping));
    result.ok = result.parser->generate();
    return result;
}

// A section of the given value texts, its registers named R0, R1, ...
inline kvo::conv::RegisterList registers(const std::vector<std::string> &values)
{
    kvo::conv::RegisterList list;
    for (size_t i = 0; i < values.size(); ++i)
        list.push_back({{std::string("R").append(std::to_string(i)), values[i]}});
    return list;
}

// count registers holding 0x0000, 0x0001, ... (the low byte wraps).
inline kvo::conv::RegisterList countingRegisters(size_t count)
{
    std::vector<std::string> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(kvo::conv::registerValueText(static_cast<int32_t>(i & 0xFF)));
    return registers(values);
}

// Every register as "label::name=value", in model order: lists compare with readable failures.
inline QStringList valueTexts(const kvo::conv::DatModel &model)
{
    QStringList texts;
    for (const auto &[label, registers] : model) {
        for (const auto &entry : registers)
            texts << QString::fromStdString(label + "::" + entry.begin()->first + "=" +
                                            entry.begin()->second);
    }
    return texts;
}

// Every metadata pair as "key=value", in key order.
inline QStringList pairs(const kvo::conv::MetaData &metaData)
{
    QStringList texts;
    for (const auto &[key, value] : metaData)
        texts << QString::fromStdString(key + "=" + value);
    return texts;
}

// The shipped register layout with every register set to a random byte.
inline std::unique_ptr<kvo::conv::DatModel> randomImage(unsigned seed, std::vector<std::string> &sections)
{
    Parsed defaults = parse(readFile(resourcePath(QStringLiteral("defaults-MOX.dat"))), shippedMapping());
    sections = defaults.parser->sections();
    auto model = defaults.parser->moveDataModel();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> byte(0, 255);
    for (auto &[label, list] : *model) {
        for (auto &entry : list)
            entry.begin()->second = kvo::conv::registerValueText(byte(random));
    }
    return model;
}

// An output stream whose device fails every write, as a full disk does.
class FailingBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char *, std::streamsize) override { return 0; }
};

class FailingStream : public std::ostream
{
public:
    FailingStream()
        : std::ostream(&m_buffer)
    {}

private:
    FailingBuffer m_buffer;
};

} // namespace convtest
