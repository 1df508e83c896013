// What every window test does first.
#pragma once

// Sets the application up as the editor does, and keeps the offscreen
// platform's notices of what it cannot do (raise a window, grab the
// keyboard...) out of the log.
void setUpTestApplication();
