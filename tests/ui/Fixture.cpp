#include "Fixture.h"

#include "FieldTable.h"

#include <QFile>

QByteArray savestateBytes(std::initializer_list<std::pair<int, std::uint8_t>> fieldBytes)
{
    QByteArray bytes(272 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    for (const auto& field : tovik::kNumberFields) {
        const int width = field.encoding == tovik::Encoding::SignedInt16LowByteFirst ? 2 : 1;
        for (int i = 0; i < width; ++i)
            bytes = withByte(bytes, field.position + i, 0);
    }
    for (const auto& field : tovik::kCheckFields)
        bytes = withByte(bytes, field.position, 0);
    for (int slot = 0; slot < tovik::kBottleSlotCount; ++slot)
        bytes = withByte(bytes, tovik::kFirstBottlePosition + slot, 0);
    for (const auto& [position, byte] : fieldBytes)
        bytes = withByte(bytes, position, byte);
    return bytes;
}

QByteArray withByte(QByteArray bytes, int position, std::uint8_t byte)
{
    bytes[qsizetype(tovik::fileOffset(position))] = char(byte);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
