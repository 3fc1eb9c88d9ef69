#include "ZNTLegalImplementation/LegalAcceptanceKinds.hpp"
