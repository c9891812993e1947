// Placeholder: the terminal picture encoder lands with the terminal backend.
