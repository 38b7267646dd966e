#pragma once
// Connects the services that the lower layers reach through hooks to the
// layers above them.

void InstallLayerHooks();
