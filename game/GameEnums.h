#pragma once
// Enumerations shared by the game systems. Values are stored as 32-bit integers (scene files,
// the save file and other systems rely on the numbers, not only the names).

// Display rate the physics step was matched to at start-up (GameData::fpsSetting).
enum class FPSSetting : int { FPS72 = 0, FPS90 = 1, FPS120 = 2 };

// Holster slots of the player's inventory.
enum class InventoryPosition : int { Magazine = 0, Secondary = 1, Primary1 = 2, Primary2 = 3 };

// Which hand.
enum class HandSide : int { LeftHand = 0, RightHand = 1 };
