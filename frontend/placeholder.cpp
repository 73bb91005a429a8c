// Placeholder until the frontend library has its sources.
