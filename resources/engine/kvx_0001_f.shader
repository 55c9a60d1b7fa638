#version 100
// Colours are premultiplied by alpha.
precision mediump float;

uniform vec4 kvxPrimaryColor;

void main()
{
    gl_FragColor = kvxPrimaryColor;
}
