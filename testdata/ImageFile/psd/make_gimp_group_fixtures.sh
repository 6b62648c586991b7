#!/bin/sh
# Writes the layer-group PSDs with Debian's GIMP 2.10 in batch mode (Script-Fu), on trees.png
# (make_fixtures.sh), and GIMP's own flattening of group-full.psd as read back by GIMP.
# Run here: sh make_gimp_group_fixtures.sh
set -e
export HOME="${TMPDIR:-/tmp}/vq-gimp-home"
mkdir -p "$HOME"
gimp-console -i -d -f -b '
(define (solid image name r g b x y w h mode parent)
  (let ((layer (car (gimp-layer-new image w h RGBA-IMAGE name 100 mode))))
    (gimp-image-insert-layer image layer parent 0)
    (gimp-layer-set-offsets layer x y)
    (gimp-context-set-foreground (list r g b))
    (gimp-drawable-fill layer FILL-FOREGROUND)
    layer))
(define (group image name opacity visible parent)
  (let ((layer (car (gimp-layer-group-new image))))
    (gimp-image-insert-layer image layer parent 0)
    (gimp-item-set-name layer name)
    (gimp-layer-set-opacity layer opacity)
    (gimp-item-set-visible layer visible)
    layer))
(define (trees image)
  (let ((layer (car (gimp-file-load-layer RUN-NONINTERACTIVE image "trees.png"))))
    (gimp-image-insert-layer image layer 0 0)
    (gimp-item-set-name layer "Trees")))
(define (inner image parent)
  (solid image "InnerYellow" 240 220 20 1 1 6 4 LAYER-MODE-NORMAL parent)
  (solid image "ScreenSmall" 60 90 200 2 2 3 2 LAYER-MODE-SCREEN parent))
(define (save image file)
  (file-psd-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image)) file file 0 0))
(let* ((image (car (gimp-image-new 8 6 RGB))))
  (trees image)
  (inner image (group image "Group1" 100 TRUE 0))
  (save image "group-full.psd"))
(let* ((image (car (gimp-image-new 8 6 RGB))))
  (trees image)
  (inner image (group image "Group1" 80 TRUE 0))
  (save image "group-80.psd"))
(let* ((image (car (gimp-image-new 8 6 RGB)))
       (outer (begin (trees image) (group image "Outer" 100 TRUE 0))))
  (inner image (group image "Group1" 100 FALSE outer))
  (solid image "Beside" 10 200 90 0 4 8 2 LAYER-MODE-NORMAL outer)
  (save image "group-hidden.psd"))
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "group-full.psd" "group-full.psd")))
       (layer (car (gimp-image-merge-visible-layers image CLIP-TO-IMAGE))))
  (file-png-save-defaults RUN-NONINTERACTIVE image layer "group-full-gimp.png" "group-full-gimp.png"))
' -b '(gimp-quit 0)'
