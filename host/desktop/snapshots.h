// Snapshots of the panel as delivered: 1-bit greyscale PNG files (written by the tree's one
// PNG writer, formats/png.h), black where the panel has ink.
#pragma once

#include <cstdint>
#include <string>

// Writes the panel, packed as the library delivers it (penlib/backend.h), to `path` with
// pictures::WritePackedPng, its rows as they are: the name never shows a part of a picture, and
// nothing is left behind when the writing fails. False with "cannot write the picture 'PATH':
// reason" in `error` when the file cannot be written, and when `path` is a link, not a plain file,
// or a file of the run (KeepRunFile).
bool WritePanelPng(const std::string& path, const uint8_t* panel, std::string& error);

// Writes the packed panel as DIR/NAME.png, creating DIR when it is missing.
bool WriteSnapshot(const std::string& dir, const std::string& name, const uint8_t* panel,
                   std::string& error);

// The first name snapshot-NNN (from 001) for which DIR/NAME.png is not there yet (a link
// leading nowhere is there).
std::string NextNumberedSnapshotName(const std::string& dir);
