#pragma once

#include <QString>

class NdefError;

// What is wrong with a tag's NDEF bytes, in the window's language.
QString NdefProblemShown(const NdefError &error);
