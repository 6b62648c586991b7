#!/bin/sh
# Writes gimp-rle.psd with Debian's GIMP 2.10 in batch mode (Script-Fu), from
# sky.png and trees.png (make_fixtures.sh). Run here: sh make_gimp_fixtures.sh
set -e
export HOME="${TMPDIR:-/tmp}/vq-gimp-home"
mkdir -p "$HOME"
gimp-console -i -d -f -b '
(define (add-layer image file name mode opacity visible)
  (let ((layer (car (gimp-file-load-layer RUN-NONINTERACTIVE image file))))
    (gimp-image-insert-layer image layer 0 0)
    (gimp-item-set-name layer name)
    (gimp-layer-set-mode layer mode)
    (gimp-layer-set-opacity layer opacity)
    (gimp-item-set-visible layer visible)))
(let* ((image (car (gimp-image-new 8 6 RGB))))
  (add-layer image "trees.png" "Trees" LAYER-MODE-NORMAL 100 TRUE)
  (add-layer image "sky.png" "Grüße" LAYER-MODE-MULTIPLY 40 TRUE)
  (add-layer image "trees.png" "Hidden" LAYER-MODE-SCREEN 100 FALSE)
  (add-layer image "sky.png" "Overlay" LAYER-MODE-OVERLAY 100 TRUE)
  (add-layer image "sky.png" "Addition" LAYER-MODE-ADDITION 100 TRUE)
  (add-layer image "trees.png" "Darken" LAYER-MODE-DARKEN-ONLY 100 TRUE)
  (file-psd-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image)) "gimp-rle.psd" "gimp-rle.psd" 2 0))
