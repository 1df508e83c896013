// Savestates and battery saves for the window's tests: the core tests' files
// (SavestateFiles.h) as the QByteArray that Qt's file calls take, so both
// sets of tests make their files the same way.
#pragma once

#include "GameFiles.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>

QByteArray toByteArray(const tovik::test::Bytes& bytes);
tovik::test::Bytes toBytes(const QByteArray& bytes);

// Field bytes that are all 0 except those given as (position, byte);
// positions count from 1, as in a savestate.
tovik::FieldBytes fieldBytesWith(std::initializer_list<std::pair<int, std::uint8_t>> fieldBytes);

// A savestate of the core tests' pattern in which every field byte is 0
// except those given as (position, byte); positions count from 1.
QByteArray savestateWithFields(std::initializer_list<std::pair<int, std::uint8_t>> fieldBytes = {},
                               std::size_t size = tovik::test::kSavestateSize);

// `bytes` with the bytes at the given positions set.
QByteArray withBytes(QByteArray bytes, std::initializer_list<std::pair<int, std::uint8_t>> changes);

bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
