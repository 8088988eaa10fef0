// Pictures of the panel as delivered: 1-bit grayscale PNG files, black where the panel has ink.
#pragma once

#include <cstdint>
#include <string>

// Writes a width x height panel (one byte a pixel, nonzero = black) to `path`. False with a
// message in `error` when the file cannot be written.
bool WritePanelPng(const std::string& path, const uint8_t* panel, int width, int height,
                   std::string& error);

// Writes the 640 x 400 panel as DIR/NAME.png, creating DIR when it is missing.
bool WriteSnapshot(const std::string& dir, const std::string& name, const uint8_t* panel,
                   std::string& error);

// The first name snapshot-NNN (from 001) whose DIR/NAME.png does not exist yet.
std::string NextNumberedSnapshotName(const std::string& dir);
