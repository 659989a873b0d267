#pragma once
// GunType: which holster a gun fits (the inventory reads it). Listed in fields by the names
// "Secondary" and "Primary".
#include <cstdint>

enum class GunType : int32_t { Secondary = 0, Primary = 1 };
