#pragma once

// Where a line or an image sits on the paper (ESC a 0 / 1 / 2).
enum class PrintAlignment { Left, Centre, Right };
