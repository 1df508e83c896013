/*
 * Converts between the core tests' byte vectors and QByteArray, builds savestates from sparse
 * (position, byte) lists over all-zero field bytes, and writes and reads whole files through
 * QFile.
 */
#include "Fixture.h"

#include "game/FieldTable.h"

#include <QFile>

QByteArray toByteArray(const tovik::test::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

tovik::test::Bytes toBytes(const QByteArray& bytes) { return tovik::test::Bytes(bytes.begin(), bytes.end()); }

tovik::FieldBytes fieldBytesWith(std::initializer_list<std::pair<int, std::uint8_t>> fieldBytes)
{
    return tovik::test::withFieldBytes(tovik::FieldBytes{}, fieldBytes);
}

QByteArray savestateWithFields(std::initializer_list<std::pair<int, std::uint8_t>> fieldBytes, std::size_t size)
{
    return toByteArray(tovik::test::savestateWith(fieldBytesWith(fieldBytes), size));
}

QByteArray withBytes(QByteArray bytes, std::initializer_list<std::pair<int, std::uint8_t>> changes)
{
    for (const auto& [position, byte] : changes)
        bytes[qsizetype(tovik::test::fileOffset(position))] = char(byte);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Returns false if the open, a short write or the flush fails; the file closes when `file`
    // goes out of scope.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file reads as an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
