#pragma once
// Symbols of the shared library Orvkit are hidden unless marked ORV_EXPORT.
#define ORV_EXPORT __attribute__((visibility("default")))
