// Replaced by the first platform service.
