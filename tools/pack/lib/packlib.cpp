// The packer's library: manifest reading and package writing.
