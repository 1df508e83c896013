// Savestate files for the window's tests, made in a temporary folder.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>

// A pattern of 272 KiB in which every field's byte is 0 except those given
// as (position, byte); positions count from 1.
QByteArray savestateBytes(std::initializer_list<std::pair<int, std::uint8_t>> fieldBytes = {});

// `bytes` with the byte at `position` set.
QByteArray withByte(QByteArray bytes, int position, std::uint8_t byte);

bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
