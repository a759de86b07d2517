#include "instrument/link_data_manager.h"
#include "instrument/link_host.h"

ILinkHost::~ILinkHost() = default;
ILinkDataManager::~ILinkDataManager() = default;
