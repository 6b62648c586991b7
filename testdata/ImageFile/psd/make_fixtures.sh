#!/bin/sh
# Writes the ImageMagick fixtures of this folder (Debian's imagemagick, convert of ImageMagick 6).
# Run here: sh make_fixtures.sh
set -e
C=/usr/bin/convert
$C -size 8x6 xc:'rgb(200,40,10)' -alpha set -channel A -fx '(i+j)/12' +channel -depth 8 sky.png
$C -size 8x6 gradient:'rgb(0,128,255)-rgb(255,255,0)' -depth 8 trees.png
$C sky.png trees.png -background white -flatten composite.png
$C composite.png \( sky.png -set label Sky \) \( trees.png -set label Trees \) -depth 8 -type TrueColorAlpha -compress RLE layered-rle.psd
$C composite.png \( sky.png -set label Sky \) \( trees.png -set label Trees \) -depth 8 -type TrueColorAlpha -compress Zip layered-zip.psd
$C -size 8x6 gradient:red-blue -depth 16 -compress RLE rgb16.psd
# The sources as straight (not premultiplied) RGBA bytes, rows top first.
$C sky.png -depth 8 rgba:sky.rgba
$C trees.png -alpha set -depth 8 rgba:trees.rgba
$C composite.png -alpha set -depth 8 rgba:composite.rgba
rm -f composite.png
